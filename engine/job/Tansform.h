#pragma once
// What a transfer does with the files of its source: a plain copy, a compression into a ZIP
// archive (optionally under an automatic name, optionally password protected), a sync flag, or
// the deletion of the source file; with the filter that chooses the files. Rides on the NODE
// element of a source node as "tf-" pairs followed by the filter's pairs.
//
// The archive password is plain only in memory. It is written sealed with the user's key; an
// unsealed value (older files) reads as the plain password. A sealed value that cannot be opened
// is never taken as the password: the transform keeps an empty password, says it is unreadable,
// and writes the sealed value back unchanged, so a key that comes back still opens it.

#include "engine/job/TansFilter.h"
#include "model/core/Obj.h"

#include <string>

class CZemNode;

class CTansform : public CObj {
public:
    // Kind bits.
    enum : int {
        kSimpleCopy = 0x1,
        kCompress = 0x2,
        kSync = 0x4,
        kAutoZipName = 0x8,
        kPasswordProtected = 0x10,
        kDeleteSource = 0x20,
    };

    CTansform();
    CTansform(const CTansform& other);
    CTansform& operator=(const CTansform& other);
    ~CTansform() override;

    CObj* CreateNew() const override;
    // Kind 0, empty texts, the filter reset.
    void Reset() override;
    // Kind Simple Copy, sub-folders included.
    void SetDefaults() override;
    // Kind, zip password, name and prefix, archive file and the filter settings (never its
    // listener).
    void CopyFrom(const CObj& other) override;
    // "tf-type", "tf-zip-name", "tf-zip-prefix", "tf-zip-pwd" (sealed), then the filter's pairs.
    void WriteAttributes(std::string& out) const override;
    // Reads the pairs of the elements in the text (the archive image of a job-tree node).
    bool FromMarkup(const std::string& markup) override;
    // The "tf-" keys; any other key goes to the filter.
    bool ReadAttribute(const std::string& key, const std::string& value) override;
    // A copy of the node's transform.
    virtual void SetFromNode(const CZemNode& node);

    // One line per property, each "      - " and a label; never the password.
    std::string GetDescription() const;
    // "Copy", "Sync", "Compress" and "Delete Source File" for the bits set, run together.
    std::string GetKindText() const;

    int GetType() const { return m_nType; }
    void SetType(int type) { m_nType = type; }
    bool HasBits(int bits) const { return (m_nType & bits) != 0; }
    void SetBits(int bits) { m_nType |= bits; }
    void ClearBits(int bits) { m_nType &= ~bits; }

    const std::string& GetZipName() const { return m_strZipName; }
    void SetZipName(const std::string& name) { m_strZipName = name; }
    const std::string& GetZipPrefix() const { return m_strZipPrefix; }
    void SetZipPrefix(const std::string& prefix) { m_strZipPrefix = prefix; }
    // The plain password (empty when the stored one could not be opened).
    std::string GetZipPassword() const { return m_strZipPassword; }
    // A new password; clears any unreadable state.
    void SetZipPassword(const std::string& password);
    // TRUE when the stored password could not be opened: an archive must not be made without it.
    bool IsZipPasswordUnreadable() const { return m_bZipPasswordUnreadable; }
    // Why the password is missing: it could not be opened when read, or could not be sealed when
    // written (it was then left out). Never holds the password. Empty when it is sound.
    std::string GetZipPasswordError() const { return m_strZipPasswordError; }
    const std::string& GetArchiveFile() const { return m_strArchiveFile; }
    void SetArchiveFile(const std::string& path) { m_strArchiveFile = path; }

    CTansFilter& GetFilter() { return m_filter; }
    const CTansFilter& GetFilter() const { return m_filter; }

private:
    // The value written as "tf-zip-pwd".
    std::string StoredZipPassword() const;
    void ForgetStoredZipPassword();

    CTansFilter m_filter;
    int m_nType = 0;
    std::string m_strZipName;
    std::string m_strZipPrefix;
    std::string m_strZipPassword;
    std::string m_strArchiveFile;
    bool m_bZipPasswordUnreadable = false;
    // The sealed form last read or written and the plain password it holds: while the password
    // is unchanged it is written again as it stands, so saving an unchanged tree gives the same
    // file. Written from WriteAttributes, which is const for its callers.
    mutable std::string m_strSealedZipPassword;
    mutable std::string m_strSealedPlain;
    mutable std::string m_strZipPasswordError;
};
