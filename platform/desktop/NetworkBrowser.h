#pragma once
// The network neighbourhood: what lies below a network resource (the servers below the whole
// network, the disk shares below a server). A program's tree lists it one level at a time. The
// installed browser lists the servers and shares the share resolver knows; tests install one of their own.

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// The classic numbers of a network resource record; the tree's images are indexed by the display
// type, and the network dialog takes a resource of type disk and display type share.
constexpr uint32_t kResourceScopeConnected = 1;
constexpr uint32_t kResourceScopeGlobalNet = 2;
constexpr uint32_t kResourceTypeAny = 0;
constexpr uint32_t kResourceTypeDisk = 1;
constexpr uint32_t kResourceDisplayTypeGeneric = 0;
constexpr uint32_t kResourceDisplayTypeDomain = 1;
constexpr uint32_t kResourceDisplayTypeServer = 2;
constexpr uint32_t kResourceDisplayTypeShare = 3;
constexpr uint32_t kResourceDisplayTypeFile = 4;
constexpr uint32_t kResourceDisplayTypeGroup = 5;
constexpr uint32_t kResourceDisplayTypeNetwork = 6;
constexpr uint32_t kResourceDisplayTypeRoot = 7;
constexpr uint32_t kResourceDisplayTypeShareAdmin = 8;
constexpr uint32_t kResourceDisplayTypeDirectory = 9;
constexpr uint32_t kResourceDisplayTypeTree = 10;
constexpr uint32_t kResourceDisplayTypeNdsContainer = 11;
constexpr uint32_t kResourceUsageConnectable = 0x1;
constexpr uint32_t kResourceUsageContainer = 0x2;
constexpr uint32_t kResourceUsageAttached = 0x10;

// The provider name our listings carry.
constexpr const char* kNetworkProviderName = "SMB";

// One network resource. For a share, the local name is the folder where it is mounted.
struct NetResource {
    uint32_t scope = 0;
    uint32_t type = 0;
    uint32_t displayType = 0;
    uint32_t usage = 0;
    std::string localName;
    std::string remoteName; // "\\server" or "\\server\share"
    std::string comment;
    std::string provider;
};

class INetworkBrowser {
public:
    virtual ~INetworkBrowser() = default;
    // The resources directly below start; the first level of the whole network when start is null.
    // FALSE (and nothing listed) when start cannot be listed, e.g. because it is no container.
    virtual bool Enumerate(const NetResource* start, std::vector<NetResource>& resources) = 0;
};

// The installed browser (the share-resolver one unless another is installed).
INetworkBrowser& NetworkBrowser();
// Installs a browser; null restores the default. The caller keeps ownership.
void SetNetworkBrowser(INetworkBrowser* browser);

// Lists what the share resolver knows (the share map, CIFS mounts, GVfs mounts): the whole network
// holds the servers (containers), a server holds its disk shares, each share once however many
// sources know it (the first source's spelling and folder win), both levels sorted by name
// without regard to case.
class CShareNetworkBrowser : public INetworkBrowser {
public:
    bool Enumerate(const NetResource* start, std::vector<NetResource>& resources) override;
};

} // namespace quillon
