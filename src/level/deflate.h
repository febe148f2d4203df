// Raw deflate, the packing of the page's links and of the level inside a
// run file, with no compression library: the same code on every build.
#ifndef ROLLAWAY_DEFLATE_H
#define ROLLAWAY_DEFLATE_H

#include <cstddef>
#include <string>
#include <vector>

// Packs data as one block of the fixed codes, with back-references found
// greedily through a hash of the next three bytes.
void deflateRaw(const unsigned char* data, size_t size, std::vector<unsigned char>& out);

// Unpacks raw deflate (stored, fixed and dynamic blocks) and appends to out.
// Fails, with a reason in *error, on a damaged or cut-short stream, bytes
// after its last block, or more than maxSize bytes of output.
bool inflateRaw(const unsigned char* data, size_t size, size_t maxSize, std::vector<unsigned char>& out,
                std::string* error);

#endif
