#pragma once
// One network resource as a tree node keeps it: its scope, type, display type and usage, and its
// four texts (local name, remote name, comment, provider).

#include "platform/desktop/NetworkBrowser.h"

#include <cstdint>
#include <string>

class CNetResourceInfo {
public:
    // Everything zero and empty.
    CNetResourceInfo();

    void Clear();
    // Takes the record's numbers and texts.
    void Assign(const quillon::NetResource& resource);
    // The remote name; for a name that starts with two backslashes only its last part (a server
    // gives the server's name, a share the share's name); the comment when the remote name is
    // empty.
    std::string GetDisplayName() const;

    // The record to hand to a network browser.
    const quillon::NetResource& GetRecord() const { return m_resource; }
    uint32_t GetScope() const { return m_resource.scope; }
    uint32_t GetType() const { return m_resource.type; }
    uint32_t GetDisplayType() const { return m_resource.displayType; }
    uint32_t GetUsage() const { return m_resource.usage; }
    const std::string& GetLocalName() const { return m_resource.localName; }
    const std::string& GetRemoteName() const { return m_resource.remoteName; }
    const std::string& GetComment() const { return m_resource.comment; }
    const std::string& GetProvider() const { return m_resource.provider; }
    // Replaces the four texts and keeps the numbers.
    void SetTexts(const std::string& localName, const std::string& remoteName,
        const std::string& comment, const std::string& provider);

private:
    quillon::NetResource m_resource;
};
