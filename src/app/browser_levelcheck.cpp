// levelcheck's own checking, built into the page, so that the problems it
// lists for an opened or linked level are levelcheck's very words.
#define main levelcheckMain
#include "../../tools/levelcheck.cpp"
