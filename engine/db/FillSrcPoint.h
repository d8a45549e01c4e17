#pragma once
// The SrcPoint row of a data file: what a later run would look up to see whether the file changed.

class CDataFile;
class CDBSrcPoint;

// Kind 0, the file's location text, attributes, times (local calendar times) and size, from the
// file information it holds.
void FillSrcPoint(const CDataFile& file, CDBSrcPoint& row);
