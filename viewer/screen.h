// The 80 x 25 text screen the viewer draws on: rows 0-23 hold a page of the
// document, row 24 the status line. In video memory a cell is two bytes, the
// character and then its attribute, 80 cells to a row. Freestanding.
#pragma once
#include <stdint.h>

enum : uint16_t {
  kColumns = 80,
  kLastColumn = kColumns - 1,
  kTextRows = 24,   // rows 0-23: the lines of a page
  kStatusRow = 24,  // the last row
  kRowBytes = 2 * kColumns,
  kTextCells = kTextRows * kColumns,  // 1,920 cells of rows 0-23
  kFullFillCells = 8192,              // 16 KB: the whole text video memory, more than the screen
};
