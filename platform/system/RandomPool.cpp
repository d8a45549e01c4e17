#include "platform/system/RandomPool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/random.h>

namespace quillon {
namespace {

constexpr size_t kPoolBytes = 512;

struct Pool {
    unsigned char bytes[kPoolBytes];
    size_t left = 0; // the unused bytes are the last `left` of the array
};

thread_local Pool t_pool;

void ForgetPool()
{
    // Bytes already drawn must not be handed out in two processes.
    explicit_bzero(t_pool.bytes, sizeof t_pool.bytes);
    t_pool.left = 0;
}

void Refill()
{
    static const int registered = pthread_atfork(nullptr, nullptr, ForgetPool);
    (void)registered;
    size_t got = 0;
    while (got < kPoolBytes) {
        const ssize_t n = ::getrandom(t_pool.bytes + got, kPoolBytes - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // No getrandom: the C library's own source never fails.
            arc4random_buf(t_pool.bytes + got, kPoolBytes - got);
            got = kPoolBytes;
        }
    }
    t_pool.left = kPoolBytes;
}

} // namespace

void FillRandomBytes(void* data, size_t size)
{
    auto* out = static_cast<unsigned char*>(data);
    while (size > 0) {
        if (t_pool.left == 0)
            Refill();
        const size_t take = size < t_pool.left ? size : t_pool.left;
        unsigned char* from = t_pool.bytes + (kPoolBytes - t_pool.left);
        std::memcpy(out, from, take);
        explicit_bzero(from, take);
        t_pool.left -= take;
        out += take;
        size -= take;
    }
}

} // namespace quillon
