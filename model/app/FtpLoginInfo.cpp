/*
 * Implements the FTP login record on CObj. Reset sets the defaults, Copy carries every field, and
 * WriteAttributes and ReadAttribute turn the record into and out of "ftp_" attribute pairs. Every
 * change of the password goes through SetPassword, which wipes the previous text and clears the
 * password error, and the destructor wipes the last one. Passwords are sealed with
 * quillon::ProtectSecret when written. When read, they are opened, or decoded from the old
 * exclusive-or chain.
 */
#include "model/app/FtpLoginInfo.h"

#include "model/app/FtpConnector.h"
#include "model/core/ByteBuffer.h"
#include "model/core/MarkupWriteError.h"
#include "model/core/TextUtils.h"
#include "platform/desktop/SecretProtector.h"
#include "platform/text/StrUtil.h"

#include <sodium.h>

CFtpLoginInfo::CFtpLoginInfo()
{
    // Qualified, so this class's own Reset and Copy are the ones run during construction.
    CFtpLoginInfo::Reset();
}

// The base is default-built here; Copy then takes over the base part through CObj::CopyFrom.
CFtpLoginInfo::CFtpLoginInfo(const CFtpLoginInfo& other) : CObj()
{
    CFtpLoginInfo::Reset();
    CFtpLoginInfo::Copy(other);
}

CFtpLoginInfo& CFtpLoginInfo::operator=(const CFtpLoginInfo& other)
{
    Copy(other);
    return *this;
}

CFtpLoginInfo::~CFtpLoginInfo()
{
    sodium_memzero(m_strPassword.data(), m_strPassword.size());
}

CObj* CFtpLoginInfo::CreateNew() const
{
    return new CFtpLoginInfo();
}

void CFtpLoginInfo::Reset()
{
    CObj::Reset();
    m_strHostName.clear();
    m_strHostAddress.clear();
    m_strLoginName.clear();
    // Goes through SetPassword, so a password held before is wiped, not just dropped.
    SetPassword(std::string());
    m_strDescription.clear();
    m_nPort = 21;
    m_nPassiveMode = 1;
    m_nRetries = 3;
    m_nRetryDelay = 3000;
    m_nAttempt = 3;
    m_nAnonymous = 0;
    m_remotePath.Reset();
    m_strPasswordError.clear();
}

void CFtpLoginInfo::CopyFrom(const CObj& other)
{
    // Another kind of CObj gives only its base part; the FTP fields keep their values.
    if (const CFtpLoginInfo* info = dynamic_cast<const CFtpLoginInfo*>(&other))
        Copy(*info);
    else
        CObj::CopyFrom(other);
}

void CFtpLoginInfo::Copy(const CFtpLoginInfo& other)
{
    if (&other == this)
        return;
    CObj::CopyFrom(other);
    m_strHostName = other.m_strHostName;
    m_strHostAddress = other.m_strHostAddress;
    m_strLoginName = other.m_strLoginName;
    // SetPassword clears m_strPasswordError, so the error is copied only after it, below.
    SetPassword(other.m_strPassword);
    m_strDescription = other.m_strDescription;
    m_nPort = other.m_nPort;
    m_nPassiveMode = other.m_nPassiveMode;
    m_nRetries = other.m_nRetries;
    m_nRetryDelay = other.m_nRetryDelay;
    m_nAttempt = other.m_nAttempt;
    m_nAnonymous = other.m_nAnonymous;
    m_remotePath.CopyFrom(other.m_remotePath);
    m_strPasswordError = other.m_strPasswordError;
}

void CFtpLoginInfo::SetPassword(const std::string& password)
{
    // The old text is wiped before its memory goes back.
    sodium_memzero(m_strPassword.data(), m_strPassword.size());
    m_strPassword = password;
    m_strPasswordError.clear();
}

bool CFtpLoginInfo::IsEqual(const CObj& other) const
{
    const CFtpLoginInfo* info = dynamic_cast<const CFtpLoginInfo*>(&other);
    if (!info)
        return false;
    return m_strHostName == info->m_strHostName && m_strHostAddress == info->m_strHostAddress
        && m_strLoginName == info->m_strLoginName && m_strPassword == info->m_strPassword
        && m_nPort == info->m_nPort && m_remotePath.IsEqual(info->m_remotePath);
}

bool CFtpLoginInfo::IsEmpty() const
{
    return m_strHostAddress.empty();
}

void CFtpLoginInfo::WriteAttributes(std::string& out) const
{
    // The keyless coding would put a readable password into every solution and job file, so the
    // password is written sealed with the user's key. An empty password stays empty. A password
    // that cannot be sealed fails the write: left out, it would be lost from the file without
    // anyone being told.
    std::string storedPassword;
    // Only a non-empty password is sealed; an empty one is written as an empty "ftp_pwd" value.
    if (!m_strPassword.empty()) {
        std::string error;
        if (!quillon::ProtectSecret(m_strPassword, storedPassword, error))
            throw CMarkupWriteError("The FTP password of '" + m_strHostAddress
                + "' cannot be saved: it could not be protected (" + error + ")");
    }
    // These keys must match those ReadAttribute accepts, spelling included, or the value is lost
    // on reading.
    out += FormatAttribute("ftp_host_name", m_strHostName);
    out += FormatAttribute("ftp_host_addr", m_strHostAddress);
    out += FormatAttribute("ftp_login_name", m_strLoginName);
    out += FormatAttribute("ftp_pwd", storedPassword);
    out += FormatIntAttribute("ftp_port", m_nPort);
    out += FormatIntAttribute("ftp_psv_mode", m_nPassiveMode);
    out += FormatIntAttribute("ftp_retries", m_nRetries);
    out += FormatIntAttribute("ftp_retry_delay", m_nRetryDelay);
    out += FormatIntAttribute("ftp_anonimous", m_nAnonymous);
    out += FormatAttribute("ftp_remote_path", m_remotePath.GetPath());
    out += FormatAttribute("ftp_descr", m_strDescription);
}

bool CFtpLoginInfo::ReadAttribute(const std::string& key, const std::string& value)
{
    if (key == "ftp_host_name") {
        m_strHostName = value;
    } else if (key == "ftp_host_addr") {
        m_strHostAddress = value;
    } else if (key == "ftp_login_name") {
        m_strLoginName = value;
    } else if (key == "ftp_pwd") {
        // A sealed value is opened with the user's key; any other text is taken as the old coded
        // form.
        if (quillon::IsProtectedSecret(value)) {
            std::string plain;
            std::string error;
            const bool opened = quillon::UnprotectSecret(value, plain, error);
            // SetPassword clears the error, so the error is set only after this call.
            SetPassword(plain);
            sodium_memzero(plain.data(), plain.size());
            // Never the stored text as a password: the login would send it to the server.
            if (!opened)
                m_strPasswordError = "The FTP password of '" + m_strHostAddress
                    + "' cannot be read and must be entered again: " + error;
        } else {
            SetPassword(DecodeFtpPassword(value));
        }
    } else if (key == "ftp_port") {
        m_nPort = quillon::AtoiAscii(value);
    } else if (key == "ftp_psv_mode") {
        m_nPassiveMode = quillon::AtoiAscii(value);
    } else if (key == "ftp_retries") {
        m_nRetries = quillon::AtoiAscii(value);
    } else if (key == "ftp_retry_delay") {
        m_nRetryDelay = quillon::AtoiAscii(value);
    } else if (key == "ftp_anonimous") {
        m_nAnonymous = quillon::AtoiAscii(value);
    } else if (key == "ftp_remote_path") {
        m_remotePath.CopyFrom(CFtpPath(value));
    } else if (key == "ftp_descr") {
        m_strDescription = value;
    } else {
        // An unknown key is left to the caller, with nothing changed.
        return false;
    }
    return true;
}

std::string CFtpLoginInfo::GetInfoText() const
{
    CFtpPath remote(m_remotePath);
    return " - Host Name:.....'" + m_strHostName + "'\r\n"
        + " - Description:...'" + m_strDescription + "'\r\n"
        + " - Host Address:..'" + m_strHostAddress + "'\r\n"
        + " - Login Name:....'" + m_strLoginName + "'\r\n"
        + " - Remote Path:...'" + remote.GetPathString() + "'";
}

std::string CFtpLoginInfo::GetUrl() const
{
    return "ftp://" + m_strHostAddress + "/" + m_remotePath.GetPath();
}

std::string CFtpLoginInfo::GetHostAndPath() const
{
    return m_strHostAddress + m_remotePath.GetPath();
}

bool CFtpLoginInfo::Connect(IFtpConnector& client) const
{
    return client.Connect(*this);
}

std::string EncodeFtpPassword(const std::string& plain)
{
    CByteBuffer buffer(plain);
    unsigned char previous = 0;
    for (size_t i = 0; i < buffer.GetUsed(); ++i) {
        const unsigned char byte = buffer.GetData()[i];
        // Each byte is stored as itself exclusive-or the plain byte before it: "AB" (0x41, 0x42)
        // becomes 0x41, 0x03 before the hex step.
        buffer.GetData()[i] = static_cast<unsigned char>(byte ^ previous);
        previous = byte;
    }
    std::string coded = BytesToHex(buffer, std::string());
    // Wipes the whole allocation, not just the used bytes, since the buffer held the plain text.
    sodium_memzero(buffer.GetData(), buffer.GetSize());
    return coded;
}

std::string DecodeFtpPassword(const std::string& coded)
{
    // Room for every pair of the text, so a long password is never cut.
    CByteBuffer buffer;
    // Two hex characters make one byte, so half the text's length plus one holds every pair.
    buffer.Allocate(coded.size() / 2 + 1);
    const size_t taken = HexToBytes(coded, buffer.GetData(), buffer.GetSize());
    unsigned char running = 0;
    size_t length = 0;
    for (; length < taken; ++length) {
        // Exclusive-or with the running value undoes the chain: 0x41 stays 0x41, then 0x41 ^ 0x03
        // gives 0x42.
        running = static_cast<unsigned char>(running ^ buffer.GetData()[length]);
        // A zero plain byte ends the password and is not copied.
        if (running == 0)
            break;
        buffer.GetData()[length] = running;
    }
    std::string plain(reinterpret_cast<const char*>(buffer.GetData()), length);
    sodium_memzero(buffer.GetData(), buffer.GetSize());
    return plain;
}
