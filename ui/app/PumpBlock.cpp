/*
 * Counts live blocks per thread, so blocks nest and each thread's count stands apart.
 */
#include "ui/app/PumpBlock.h"

namespace quillon {
namespace {

thread_local int t_blocks = 0;

} // namespace

CPumpBlock::CPumpBlock()
{
    ++t_blocks;
}

CPumpBlock::~CPumpBlock()
{
    --t_blocks;
}

bool CPumpBlock::IsBlocking()
{
    return t_blocks > 0;
}

} // namespace quillon
