// Screen snapshots as PNG files: 8-bit RGB with nothing that varies between
// runs, so the same screen always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Bitmap;

// Writes the bitmap's pixels (as Bitmap::rgb gives them) to path, through a
// temporary file beside it, so a reader never sees half a file.  False with a
// one-line reason (without the path) on failure; the target is then untouched.
bool writePng(const std::string &path, const Bitmap &screen, std::string &error);

// Reads any PNG file as 0x00RRGGBB pixels, row by row from the top.
bool readPng(const std::string &path, int &width, int &height, std::vector<uint32_t> &rgb, std::string &error);

} // namespace platform
