// ZVWLIB: registration of the library's block table, the engine steps by name,
// the shell channel and the forwarding of terminal lines in a shell session.
#include "platform/engine/message_numbers.h"
#include "platform/engine/wlib.h"

#include "engine/blocks/reqsts.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/settings.h"
#include "platform/win/names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zolva::engine {
namespace {

ShellChannel* channel = nullptr;
EngineTerminal* forwardingTerminal = nullptr;

// The name blank-padded or cut to 8 characters, as the library passes it.
std::string stepName(std::string_view name8)
{
    std::string name(name8.substr(0, 8));
    name.resize(8, ' ');
    return name;
}

void refuseStep(int32_t message, std::string_view name)
{
    rtMessage(message, win::trimBlanks(name));
    engineBlock<REQSTS>().setErrorByte(1);
}

// The SET text that ON TABLE SET put in the request line.
int32_t runPlantedSet()
{
    REQSTS request = engineBlock<REQSTS>();
    const std::string_view line = request.lineText();
    // As the word reader counts: +160 characters are read, and the text ends
    // +156 characters after them; a planted text starts at 0 or at 1.
    const int64_t size = static_cast<int64_t>(line.size());
    const int64_t position = std::clamp<int64_t>(request.readPosition(), 0, size);
    const int64_t end = std::clamp<int64_t>(position + std::max<int32_t>(request.unreadCount(), 0), 0, size);
    const int64_t start = position <= 1 ? 0 : position;
    const std::string text(
        line.substr(static_cast<size_t>(start), static_cast<size_t>(std::max<int64_t>(end - start, 0))));
    request.setReadPosition(static_cast<int32_t>(end));
    request.setUnreadCount(0);
    return runSetCommand(text);
}

}  // namespace

void wlRegisterModule(EngSlotTable& slots)
{
    if (layOutEngineBlocks(slots))
        ensureSettingsDefaults();
}

int32_t wlModuleCall(int32_t tableSize, int16_t a, int16_t b, EngSlotTable& slots)
{
    if (tableSize != kEngSlotTableBytes || a != 0 || b != 0)
        return -1;
    const EngSlotTable& engine = engineSlots();
    const bool registered = engine[REQSTS::kSlot] != 0 && slots == engine;
    return registered ? 1 : 0;
}

void wlRunNamed(std::string_view name8)
{
    int32_t result = 0;
    wlRunNamed(name8, result);
}

void wlRunNamed(std::string_view name8, int32_t& result)
{
    const std::string name = stepName(name8);
    result = 1;
    if (name == "SETCTL  ") {
        if (runPlantedSet() == 0)
            result = 0;
        else
            engineBlock<REQSTS>().setErrorByte(1);
        return;
    }
    // The retrieval step between passes: the word reader goes on after MORE
    // PASS at its next read, and the next pass's set-up opens the data file
    // again. A pass that ended otherwise (MORE FILE) has no pass to go on to.
    if (name == "FILRET  ") {
        if (passPending())
            result = 0;
        else
            refuseStep(msg::kNoFurtherPass, {});
        return;
    }
    refuseStep(msg::kEngineStepNotAvailable, name);
}

void setShellChannel(ShellChannel* shell)
{
    channel = shell;
}

ShellChannel* shellChannel()
{
    return channel;
}

void wlShellText(std::string_view text)
{
    const auto last = text.find_last_not_of(' ');
    text = last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
    if (!channel || text.empty())
        return;
    const std::string_view trimmed = win::trimBlanks(text);
    const std::string_view firstWord = trimmed.substr(0, trimmed.find(' '));
    if (win::equalsNoCase(firstWord, kEngineAnswerWord))
        return;
    channel->sendShellCommand(text);
}

void setTerminalForwarding(EngineTerminal* terminal)
{
    forwardingTerminal = terminal;
    if (terminal) {
        setTerminalSink([terminal](std::string_view line) { terminal->putLine(line); });
        setTerminalDestination(TerminalKind::sink);
        return;
    }
    setTerminalSink({});
    closeTerminalDestination();
}

bool terminalForwarding()
{
    return forwardingTerminal != nullptr;
}

int32_t wlMemCopy(std::span<std::byte> target, std::span<const std::byte> source)
{
    const size_t count = std::min(target.size(), source.size());
    if (count > 0)
        std::memmove(target.data(), source.data(), count);
    return static_cast<int32_t>(count);
}

int32_t wlMemSet(std::span<std::byte> target, std::byte value)
{
    std::fill(target.begin(), target.end(), value);
    return static_cast<int32_t>(target.size());
}

int32_t wlStrLen(std::span<const char> text)
{
    const auto end = std::find(text.begin(), text.end(), '\0');
    return static_cast<int32_t>(end - text.begin());
}

void wlPrint(std::string_view format, std::span<const FormatValue> values)
{
    const FormattedLine line = formatLine(format, values);
    const bool usable =
        line.result.status != FormatStatus::malformed && line.result.status != FormatStatus::unsupported;
    const std::string text = usable ? line.text : std::string(format);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

NumberDigits wlNumToDigits(double value)
{
    NumberDigits out;
    out.digits.fill('0');
    if (!std::isfinite(value)) {
        out.finite = false;
        return out;
    }
    out.sign = value < 0 ? 1 : 0;
    // "%.15e" gives one digit, the point, 15 digits and the exponent: the 16
    // significant digits rounded as the C library rounds.
    char text[40];
    std::snprintf(text, sizeof text, "%.15e", std::fabs(value));
    out.digits[0] = text[0];
    std::memcpy(out.digits.data() + 1, text + 2, 15);
    const char* exponent = std::strchr(text, 'e');
    out.pointPosition = value == 0 ? 1 : std::atoi(exponent + 1) + 1;
    return out;
}

}  // namespace zolva::engine
