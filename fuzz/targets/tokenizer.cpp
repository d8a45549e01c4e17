// The tokenizer and the text splitters on any text, against a plain model of the unread rest: a
// sequence of operations taken from the input must give the tokens the model gives and leave the
// same rest. The splitters that move a position must agree with those that erase the text.
//
// Input: the text (random-length form), a trim flag, then up to 48 operations, each a code, a
// delimiter set (random-length form) and a count.

#include "FuzzSupport.h"
#include "model/core/StringTokenizer.h"
#include "model/core/TextUtils.h"
#include "platform/text/StrUtil.h"

#include <fuzzer/FuzzedDataProvider.h>

using quillon::fuzz::Printable;

namespace {

// The unread rest kept as a plain string, each operation as its contract reads.
struct RestModel {
    // The text the tokenizer should still hold after each operation.
    std::string rest;

    // Takes the text up to the first delimiter and drops that one delimiter. For example, "a,,b"
    // with "," gives "a" and leaves ",b". With no delimiter found, or an empty set, it takes the
    // whole rest.
    std::string Next(const std::string& delimiters)
    {
        const size_t found = rest.find_first_of(delimiters);
        std::string token = rest.substr(0, found);
        rest = found == std::string::npos ? std::string() : rest.substr(found + 1);
        return token;
    }
    // Skips empty tokens, so ",,b" gives "b" after two empty steps. It returns empty only once the
    // rest is used up.
    std::string NextNonEmpty(const std::string& delimiters)
    {
        std::string token;
        while (token.empty() && !rest.empty())
            token = Next(delimiters);
        return token;
    }
    // Mirrors Next from the end: "a,b" with "," gives "b" and leaves "a".
    std::string Last(const std::string& delimiters)
    {
        const size_t found = rest.find_last_of(delimiters);
        std::string token = found == std::string::npos ? rest : rest.substr(found + 1);
        rest = found == std::string::npos ? std::string() : rest.substr(0, found);
        return token;
    }
    std::string LastNonEmpty(const std::string& delimiters)
    {
        std::string token;
        while (token.empty() && !rest.empty())
            token = Last(delimiters);
        return token;
    }
    // A count of zero or less takes nothing. A count past the end takes the whole rest, because
    // substr clamps it.
    std::string Front(int count)
    {
        if (count <= 0)
            return std::string();
        std::string front = rest.substr(0, static_cast<size_t>(count));
        rest.erase(0, front.size());
        return front;
    }
    std::string Back(int count)
    {
        if (count <= 0)
            return std::string();
        // Clamping n keeps rest.size() - n from wrapping below zero.
        const size_t n = std::min(rest.size(), static_cast<size_t>(count));
        std::string back = rest.substr(rest.size() - n);
        rest.erase(rest.size() - n);
        return back;
    }
    // Uses the first '<' and the first '>'. "x<ab>y" gives "ab" and leaves "y", dropping the text
    // before '<'. A '>' before '<', or an empty "<>", gives empty and leaves the rest unchanged.
    std::string Tag()
    {
        const size_t open = rest.find('<');
        const size_t close = rest.find('>');
        if (open == std::string::npos || close == std::string::npos || close <= open + 1)
            return std::string();
        std::string tag = rest.substr(open + 1, close - open - 1);
        rest.erase(0, close + 1);
        return tag;
    }
    // Uses the last '(' and the last ')' and cuts from '(' to the end. "f(a)(b)z" gives "b" and
    // leaves "f(a)", losing the "z".
    std::string Parenthesized()
    {
        const size_t open = rest.rfind('(');
        const size_t close = rest.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close <= open + 1)
            return std::string();
        std::string inner = rest.substr(open + 1, close - open - 1);
        rest.erase(open);
        return inner;
    }
};

// Runs the position-moving splitter and the erasing splitter side by side over the same text. At
// each step both must return the same part, and the erased copy must equal the text past the
// position.
void Splitters(const std::string& text, const std::string& delimiters)
{
    size_t pos = 0;
    std::string erased = text;
    while (pos < text.size()) {
        const size_t before = pos;
        const std::string moved = GetNextNonEmptyPart(text, pos, delimiters);
        // The position must grow strictly on each step, which guarantees the loop ends.
        FUZZ_CHECK(pos > before && pos <= text.size(), Printable(text));
        FUZZ_CHECK(GetNextNonEmptyPart(erased, delimiters) == moved,
            Printable(text) + " at " + std::to_string(before));
        FUZZ_CHECK(erased == text.substr(pos), Printable(text) + " at " + std::to_string(before));
    }
    FUZZ_CHECK(erased.empty(), Printable(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string text = input.ConsumeRandomLengthString(4096);
    const bool trim = input.ConsumeBool();

    CStringTokenizer tokenizer(text, trim);
    // The model starts from the trimmed text whenever the tokenizer was asked to trim.
    RestModel model{trim ? quillon::TrimAscii(text) : text};
    std::string log = "text " + Printable(text) + (trim ? " trimmed" : "");
    if (input.remaining_bytes() == 0) {
        // A bare text: scan it the way the mark-up reader does.
        while (!tokenizer.IsEmpty() && !tokenizer.GetNextTag().empty()) {
        }
        Splitters(text, " <>='");
        return 0;
    }
    // A few dozen operations reach every state; more only repeat the quadratic splitter check.
    for (int operation = 0; operation < 48 && input.remaining_bytes() > 0; ++operation) {
        // Codes 10 and 11 fall to the default case. That case runs Splitters on a copy of the rest
        // and changes neither side, so got and expected stay empty.
        const int code = input.ConsumeIntegralInRange(0, 11);
        const std::string delimiters = input.ConsumeRandomLengthString(8);
        // The range -2 to 64 lets counts of zero and below reach TakeFront and TakeBack.
        const int count = input.ConsumeIntegralInRange(-2, 64);
        log += "\nop " + std::to_string(code) + " " + Printable(delimiters) + " "
            + std::to_string(count);
        std::string got, expected;
        switch (code) {
        case 0: got = tokenizer.GetNextToken(delimiters); expected = model.Next(delimiters); break;
        case 1:
            got = tokenizer.GetNextNonEmptyToken(delimiters);
            expected = model.NextNonEmpty(delimiters);
            break;
        case 2: got = tokenizer.GetLastToken(delimiters); expected = model.Last(delimiters); break;
        case 3:
            got = tokenizer.GetLastNonEmptyToken(delimiters);
            expected = model.LastNonEmpty(delimiters);
            break;
        case 4: {
            // SplitAll must return exactly the non-empty tokens that repeated NextNonEmpty
            // returns, and then leave nothing non-empty in the model.
            std::vector<std::string> parts;
            tokenizer.SplitAll(delimiters, parts);
            for (const std::string& part : parts) {
                FUZZ_CHECK(part == model.NextNonEmpty(delimiters), log);
                FUZZ_CHECK(!part.empty(), log);
            }
            FUZZ_CHECK(model.NextNonEmpty(delimiters).empty(), log);
            break;
        }
        case 5: got = tokenizer.TakeFront(count); expected = model.Front(count); break;
        case 6: got = tokenizer.TakeBack(count); expected = model.Back(count); break;
        case 7: got = tokenizer.GetNextTag(); expected = model.Tag(); break;
        case 8: got = tokenizer.GetLastParenthesized(); expected = model.Parenthesized(); break;
        // Both sides trim the same rest, and the trimmed text is also the expected return value.
        case 9: got = tokenizer.TrimRest(); expected = model.rest = quillon::TrimAscii(model.rest); break;
        default: Splitters(model.rest, delimiters); break;
        }
        FUZZ_CHECK(got == expected, log + "\ngot " + Printable(got) + ", expected " + Printable(expected));
        // After every operation the tokenizer's remainder and emptiness must match the model's.
        FUZZ_CHECK(tokenizer.GetRemainder() == model.rest,
            log + "\nrest " + Printable(tokenizer.GetRemainder()) + ", expected " + Printable(model.rest));
        FUZZ_CHECK(tokenizer.IsEmpty() == model.rest.empty(), log);
    }
    return 0;
}
