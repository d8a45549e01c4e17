/*
 * Copies a data file's location text, attributes, three file times and split size into a SrcPoint
 * row, turning each file time into Unix time so a later run can compare them.
 */
#include "engine/db/FillSrcPoint.h"

#include "database/tables/DBSrcPoint.h"
#include "engine/run/DataFile.h"
#include "platform/files/FileInfo.h"

void FillSrcPoint(const CDataFile& file, CDBSrcPoint& row)
{
    const quillon::FileInfo& info = file.GetLocation().GetFileInfo();
    row.m_nType = 0;
    row.m_strURL = file.GetLocationText();
    // The attribute bits are narrowed to the column's int as they stand.
    row.m_nFileAttributes = static_cast<int>(info.attributes);
    row.m_tCreationTime = quillon::UnixTimeFromFileTime(info.creationTime);
    row.m_tLastAccessTime = quillon::UnixTimeFromFileTime(info.lastAccessTime);
    row.m_tLastWriteTime = quillon::UnixTimeFromFileTime(info.lastWriteTime);
    // The two halves are stored as the columns' signed integers, bit for bit.
    row.m_nFileSizeHigh = static_cast<int>(info.sizeHigh);
    row.m_nFileSizeLow = static_cast<int>(info.sizeLow);
}
