# make       builds everything (tools, both builds of DOC01..DOC31)
# make test  builds and runs every test
# make run   opens DOC01 in this terminal
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all test run deps clean

# Configures and builds a tree (quietly: CMake's progress, warnings, errors).
CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TARGET_MESSAGES=OFF
COMPILE = cmake --build $(1) -j $(JOBS) -- --no-print-directory

all: deps
	@$(CONFIGURE) -B $(BUILD) > /dev/null
	@$(call COMPILE,$(BUILD))

test: all
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(CONFIGURE) -B $(BUILD)/asan -DVIEWER_SANITIZE=ON > /dev/null
	@$(call COMPILE,$(BUILD)/asan)
	@cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS)

run: all
	@$(BUILD)/bin/DOC01

deps:
	@tools/ensure-deps.sh

clean:
	rm -rf $(BUILD)
