#include "platform/desktop/SecretProtector.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileSystem.h"
#include "platform/desktop/KnownFolders.h"
#include "platform/text/StrUtil.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillon {
namespace {

// No quote, angle bracket, ampersand or semicolon: the stored form goes into mark-up and SQL as is.
constexpr std::string_view kPrefix = "QSB1:";
constexpr const char* kKeyFileName = "SecretKey";

// The key material is wiped whatever way the operation ends.
struct SecretKey {
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    SecretKey() { sodium_memzero(bytes, sizeof bytes); }
    ~SecretKey() { sodium_memzero(bytes, sizeof bytes); }
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
};

bool InitSodium(std::string& error)
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready)
        error = "The encryption library could not be initialised";
    return ready;
}

std::string SystemError(const std::string& what, const std::string& path, int code)
{
    return what + " '" + path + "': " + std::strerror(code);
}

std::string KeyFolder()
{
    const std::string config = ConfigFolder();
    return config.empty() ? std::string() : config + "/Quillon";
}

enum class KeyRead { Ok, Missing, Failed };

KeyRead ReadKeyFile(const std::string& path, SecretKey& key, std::string& error)
{
    CUniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return KeyRead::Missing;
        error = SystemError("Cannot open the key file", path, errno);
        return KeyRead::Failed;
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()
        || info.st_size != static_cast<off_t>(sizeof key.bytes)) {
        error = "The key file '" + path + "' is damaged or not this user's";
        return KeyRead::Failed;
    }
    // A key that others could read is already exposed; still close it for the future.
    if ((info.st_mode & 077) != 0)
        (void)fchmod(fd.Get(), 0600);
    if (ReadAll(fd.Get(), key.bytes, sizeof key.bytes) != static_cast<ssize_t>(sizeof key.bytes)) {
        error = "The key file '" + path + "' cannot be read";
        return KeyRead::Failed;
    }
    return KeyRead::Ok;
}

// Writes a fresh key under a temporary name and moves it into place without replacing anything,
// so that two processes that both find no key end up using the one that landed first.
bool CreateKeyFile(const std::string& folder, const std::string& path, std::string& error)
{
    SecretKey key;
    randombytes_buf(key.bytes, sizeof key.bytes);

    const std::string temp = folder + StrFormat("/.%s.%u.%08x", kKeyFileName,
        static_cast<unsigned>(getpid()), static_cast<unsigned>(randombytes_random()));
    CUniqueFd fd(
        open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        error = SystemError("Cannot create the key file", temp, errno);
        return false;
    }
    bool written = WriteAll(fd.Get(), key.bytes, sizeof key.bytes) && fsync(fd.Get()) == 0;
    int code = errno;
    if (close(fd.Release()) != 0 && written) {
        written = false;
        code = errno;
    }
    if (!written) {
        unlink(temp.c_str());
        error = SystemError("Cannot write the key file", temp, code);
        return false;
    }
    const int moved = MoveIntoPlaceNoReplace(temp, path);
    const int moveErrno = errno;
    if (moved <= 0)
        unlink(temp.c_str());
    if (moved < 0) {
        error = SystemError("Cannot store the key file", path, moveErrno);
        return false;
    }
    // A key that vanished in a crash would leave every value sealed with it unreadable.
    SyncParentFolder(path);
    // Whether ours landed or another process's did, the caller reads the file that is in place.
    return true;
}

bool LoadKey(bool create, SecretKey& key, std::string& error)
{
    if (!InitSodium(error))
        return false;
    const std::string folder = KeyFolder();
    if (folder.empty()) {
        error = "No configuration folder for the key (HOME is not set)";
        return false;
    }
    const std::string path = folder + "/" + kKeyFileName;
    switch (ReadKeyFile(path, key, error)) {
    case KeyRead::Ok:
        return true;
    case KeyRead::Failed:
        return false;
    case KeyRead::Missing:
        break;
    }
    if (!create) {
        error = "The key of this user's protected values is missing ('" + path + "')";
        return false;
    }
    // The config folder itself is the user's (it may be a link to their dot files): it is only
    // made when missing; our own folder under it must be private.
    if (!MakeFolderChain(folder, FolderAccess::kPrivate, &error) || !CreateKeyFile(folder, path, error))
        return false;
    if (ReadKeyFile(path, key, error) != KeyRead::Ok) {
        if (error.empty())
            error = "The key file '" + path + "' vanished after it was created";
        return false;
    }
    return true;
}

} // namespace

bool IsProtectedSecret(std::string_view stored)
{
    return stored.substr(0, kPrefix.size()) == kPrefix;
}

bool ProtectSecret(const std::string& plain, std::string& stored, std::string& error)
{
    stored.clear();
    error.clear();
    SecretKey key;
    if (!LoadKey(true, key, error))
        return false;

    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES
                                      + plain.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
            reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, key.bytes)
        != 0) {
        error = "The value could not be protected";
        return false;
    }
    const size_t textSize =
        sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string text(textSize, '\0');
    sodium_bin2base64(text.data(), textSize, sealed.data(), sealed.size(),
        sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    stored = std::string(kPrefix) + text;
    return true;
}

bool UnprotectSecret(const std::string& stored, std::string& plain, std::string& error)
{
    plain.clear();
    error.clear();
    if (!IsProtectedSecret(stored)) {
        plain = stored;
        return true;
    }
    const std::string_view text = std::string_view(stored).substr(kPrefix.size());
    // Never empty: the library wants a non-null buffer even for an empty text.
    std::vector<unsigned char> sealed(text.size() + 1);
    size_t sealedSize = 0;
    const char* end = nullptr;
    if (!InitSodium(error))
        return false;
    if (sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr,
            &sealedSize, &end, sodium_base64_VARIANT_ORIGINAL)
            != 0
        || end != text.data() + text.size()
        || sealedSize < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        error = "The protected value is damaged";
        return false;
    }
    SecretKey key;
    if (!LoadKey(false, key, error))
        return false;
    const unsigned char* nonce = sealed.data();
    const size_t cipherSize = sealedSize - crypto_secretbox_NONCEBYTES;
    // One spare byte: the library declares the output pointer non-null even for an empty value.
    std::vector<unsigned char> opened(cipherSize - crypto_secretbox_MACBYTES + 1);
    if (crypto_secretbox_open_easy(opened.data(), nonce + crypto_secretbox_NONCEBYTES, cipherSize,
            nonce, key.bytes)
        != 0) {
        error = "The protected value cannot be opened with this user's key "
                "(it was protected by another user or key, or it is damaged)";
        return false;
    }
    plain.assign(reinterpret_cast<const char*>(opened.data()), opened.size() - 1);
    sodium_memzero(opened.data(), opened.size());
    return true;
}

} // namespace quillon
