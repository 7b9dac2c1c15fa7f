// Layouts of the picture file, the slide picture file and the slide palette
// file: raw byte images read and written in records of 768 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kColumns = 1024;
constexpr int kRows = 768;
constexpr uint16_t kRecordSize = 768;            // one palette or one column
constexpr size_t kPaletteBytes = 768;
constexpr size_t kPixelBlockBytes = size_t{kColumns} * kRows;          // 786,432
constexpr size_t kPictureFileBytes = kPaletteBytes + kPixelBlockBytes;  // 787,200

// Offset of pixel (column, row) in a picture file and in a slide picture file.
constexpr size_t PictureOffset(int column, int row) { return kPaletteBytes + size_t{kRecordSize} * column + row; }
constexpr size_t SlideOffset(int column, int row) { return size_t{kRecordSize} * column + row; }

constexpr const char* kPictureFileName = "c:\\X";
constexpr const char* kSlideBaseName = "mandl00v";
