// levelcheck's own checking, built into the page, so that the problems it
// lists for an opened or linked level are levelcheck's very words.
// The page checks one level at a time and names its font: what levelcheck
// has for a set of files (a gap in their numbers, the font beside each) is
// left out, which keeps the page small.
#define LEVELCHECK_ONE_FILE
#define main levelcheckMain
#include "../../tools/levelcheck.cpp"
