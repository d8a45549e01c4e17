/*
 * Holds one TransOrder row: where a transfer reads from, how it transforms, where it writes, its
 * dates and its status. Reset clears every member, including the filter text, which is not a
 * column. SetStatus keeps the status text in step with the status number. GetDescription builds
 * the shown text from the transform names and the escaped status and locations, and Columns names
 * the members the set maps to the table.
 */
#include "database/tables/DBTransOrderObj.h"

#include "platform/text/StrUtil.h"

CDBTransOrderObj::CDBTransOrderObj()
{
    Reset();
}

CDBTransOrderObj::CDBTransOrderObj(const CDBTransOrderObj& other) = default;

CDBTransOrderObj::~CDBTransOrderObj() = default;

CDBTransOrderObj* CDBTransOrderObj::CreateNew() const
{
    return new CDBTransOrderObj();
}

void CDBTransOrderObj::Reset()
{
    CDBObj::Reset();
    // The filter text is cleared here too, though Columns never lists it, so a reset row carries
    // no filter pairs into a later write.
    m_nID_Schedule = 0;
    m_nID_LaunchOrder = 0;
    m_nFromType = 0;
    m_strFromName.clear();
    m_strFromURL.clear();
    m_strFromLogin.clear();
    m_strFromPWD.clear();
    m_nTransformType = 0;
    m_nID_TransformFilter = 0;
    m_strFilterText.clear();
    m_strTransformPWD.clear();
    m_strTransformFile.clear();
    m_nToType = 0;
    m_strToName.clear();
    m_strToURL.clear();
    m_strToLogin.clear();
    m_strToPWD.clear();
    m_tDateScheduled = 0;
    m_tDatePerformed = 0;
    m_nStatus = 0;
    m_strStatusDescription.clear();
    m_strNote.clear();
}

void CDBTransOrderObj::CopyFrom(const CObj& other)
{
    if (&other == this)
        return;
    // Another transfer order is copied by the default assignment, filter text included; a
    // different kind of object gives only what CDBObj::CopyFrom copies, and a copy onto itself
    // does nothing.
    if (const auto* row = dynamic_cast<const CDBTransOrderObj*>(&other))
        *this = *row;
    else
        CDBObj::CopyFrom(other);
}

bool CDBTransOrderObj::Equals(const CDBTransOrderObj& other) const
{
    // Status and its text count here, so the same order before and after a run compares unequal.
    return m_nID == other.m_nID && m_nID_Schedule == other.m_nID_Schedule &&
           m_nFromType == other.m_nFromType && m_strFromName == other.m_strFromName &&
           m_strFromURL == other.m_strFromURL && m_strFromLogin == other.m_strFromLogin &&
           m_strFromPWD == other.m_strFromPWD && m_nTransformType == other.m_nTransformType &&
           m_nID_TransformFilter == other.m_nID_TransformFilter &&
           m_strTransformPWD == other.m_strTransformPWD &&
           m_strTransformFile == other.m_strTransformFile && m_nToType == other.m_nToType &&
           m_strToName == other.m_strToName && m_strToURL == other.m_strToURL &&
           m_strToLogin == other.m_strToLogin && m_strToPWD == other.m_strToPWD &&
           m_tDateScheduled == other.m_tDateScheduled &&
           m_tDatePerformed == other.m_tDatePerformed && m_nStatus == other.m_nStatus &&
           m_strStatusDescription == other.m_strStatusDescription && m_strNote == other.m_strNote;
}

void CDBTransOrderObj::SetStatus(int status)
{
    m_nStatus = status;
    // The text follows the number: SetStatus(4) stores "FAIL", SetStatus(0) stores an empty text,
    // and a number outside 0 to 4, such as 7, stores "ERROR".
    m_strStatusDescription = GetStatusText();
}

std::string CDBTransOrderObj::GetStatusText() const
{
    switch (m_nStatus) {
    case StatusNone: return std::string();
    case StatusPending: return "Pending";
    case StatusProcessing: return "Processing";
    case StatusProcessed: return "Processed";
    case StatusFail: return "FAIL";
    default: return "ERROR";
    }
}

std::string CDBTransOrderObj::GetTransformText() const
{
    std::string text;
    // The names follow the order of these tests, not the bit values: 0x5 gives "CopySync", 0x23
    // gives "CopyCompressDelete", 0 gives an empty text, and bits other than these four add
    // nothing.
    if (m_nTransformType & 0x1)
        text += "Copy";
    if (m_nTransformType & 0x4)
        text += "Sync";
    if (m_nTransformType & 0x2)
        text += "Compress";
    if (m_nTransformType & 0x20)
        text += "Delete";
    return text;
}

std::string CDBTransOrderObj::GetDescription() const
{
    // The folders are kept as they are, for the run that reads them back; shown, one item a line.
    return "\r\n//  Operation....." + GetTransformText() + "  //\r\n" +
           "Status:......." + quillon::EscapeControls(m_strStatusDescription) + "\r\n" +
           "Source:......." + quillon::EscapeControls(m_strFromURL) + "\r\n" +
           "Destination:.." + quillon::EscapeControls(m_strToURL) + "\r\n";
}

std::span<const CDBColumn<CDBTransOrderObj>> CDBTransOrderObj::Columns()
{
    // Built once, on the first call: 21 entries, one per column after ID, with none for the filter
    // text. The returned span points into this static array.
    static const CDBColumn<CDBTransOrderObj> columns[] = {
        {"ID_Schedule", &CDBTransOrderObj::m_nID_Schedule},
        {"ID_LaunchOrder", &CDBTransOrderObj::m_nID_LaunchOrder},
        {"FromType", &CDBTransOrderObj::m_nFromType},
        {"FromName", &CDBTransOrderObj::m_strFromName},
        {"FromURL", &CDBTransOrderObj::m_strFromURL},
        {"FromLogin", &CDBTransOrderObj::m_strFromLogin},
        {"FromPWD", &CDBTransOrderObj::m_strFromPWD},
        {"TransformType", &CDBTransOrderObj::m_nTransformType},
        {"ID_TransformFilter", &CDBTransOrderObj::m_nID_TransformFilter},
        {"TransformPWD", &CDBTransOrderObj::m_strTransformPWD},
        {"TransformFile", &CDBTransOrderObj::m_strTransformFile},
        {"ToType", &CDBTransOrderObj::m_nToType},
        {"ToName", &CDBTransOrderObj::m_strToName},
        {"ToURL", &CDBTransOrderObj::m_strToURL},
        {"ToLogin", &CDBTransOrderObj::m_strToLogin},
        {"ToPWD", &CDBTransOrderObj::m_strToPWD},
        {"DateScheduled", &CDBTransOrderObj::m_tDateScheduled},
        {"DatePerformed", &CDBTransOrderObj::m_tDatePerformed},
        {"Status", &CDBTransOrderObj::m_nStatus},
        {"StatusDescription", &CDBTransOrderObj::m_strStatusDescription},
        {"Note", &CDBTransOrderObj::m_strNote},
    };
    return columns;
}
