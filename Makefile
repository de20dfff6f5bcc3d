# make       builds everything (tools, both builds of DOC01..DOC31)
# make test  builds and runs every test
# make run   opens DOC01 in this terminal
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all test run deps clean

all: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TARGET_MESSAGES=OFF > /dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

test: all
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TARGET_MESSAGES=OFF -DVIEWER_SANITIZE=ON > /dev/null
	@cmake --build $(BUILD)/asan -j $(JOBS) -- --no-print-directory
	@cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS)

run: all
	@$(BUILD)/bin/DOC01

deps:
	@tools/ensure-deps.sh

clean:
	rm -rf $(BUILD)
