#include "infra/Url.h"

#include "infra/InfraException.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

constexpr int LAST_PORT = 65535;

// Not the functions of <cctype>: what is a letter must not depend on the locale.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlankOrControl(char c) {
    auto const byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
}

int hexDigit(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

[[noreturn]] void fail(std::string const& what, std::size_t at) {
    throw InfraException("The text is no URL: " + what + " at character " + std::to_string(at + 1) +
                         ". Write it as protocol:path?name=value or "
                         "protocol://user:password@host:port/path?name=value.");
}

} // namespace

/// Reads one text into one URL; all positions count from the start of the text.
class UrlReaderImpl {
public:
    UrlReaderImpl(std::string const& text, Url& url) : text_(text), url_(url) {}

    void read() {
        checkCharacters();
        std::size_t const rest = readProtocol();
        std::size_t const end = std::min(text_.find('?', rest), text_.size());
        if (text_.substr(rest, 2) == "//") {
            readAuthority(rest + 2, end);
        } else {
            url_.path_ = decoded(rest, end);
        }
        if (end < text_.size()) {
            readParameters(end + 1);
        }
    }

    /// The text with the password masked.
    std::string masked() const {
        std::string shown(text_);
        if (passwordBegin_ < passwordEnd_) {
            shown.replace(passwordBegin_, passwordEnd_ - passwordBegin_, "***");
        }
        return shown;
    }

private:
    void checkCharacters() const {
        if (text_.empty()) {
            fail("it is empty, a protocol is missing", 0);
        }
        auto const bad = std::find_if(text_.begin(), text_.end(), isBlankOrControl);
        if (bad != text_.end()) {
            fail("it has a blank or a control character (to be written as %20, for example)",
                 static_cast<std::size_t>(bad - text_.begin()));
        }
    }

    // Returns the position behind the colon.
    std::size_t readProtocol() {
        if (!isLetter(text_.front())) {
            fail("the protocol does not begin with a letter", 0);
        }
        std::size_t at = 1;
        while (at < text_.size() && text_[at] != ':') {
            if (!isLetter(text_[at]) && !isDigit(text_[at]) && !isOneOf(text_[at], "+-.")) {
                fail("the protocol has a sign other than letters, digits, '+', '-' and '.'", at);
            }
            ++at;
        }
        if (at == text_.size()) {
            fail("the ':' behind the protocol is missing", at);
        }
        url_.protocol_ = text_.substr(0, at);
        return at + 1;
    }

    void readAuthority(std::size_t begin, std::size_t end) {
        std::size_t const path = std::min(text_.find('/', begin), end);
        std::size_t host = begin;
        std::size_t const mark = text_.substr(0, path).rfind('@');
        if (mark != std::string_view::npos && mark >= begin) {
            readUser(begin, mark);
            host = mark + 1;
        }
        readPort(readHost(host, path), path);
        if (url_.host_.empty() && path > begin) {
            fail("the host is missing", host);
        }
        url_.path_ = decoded(path, end);
    }

    void readUser(std::size_t begin, std::size_t end) {
        std::size_t const colon = std::min(text_.find(':', begin), end);
        url_.user_ = decoded(begin, colon);
        if (colon < end) {
            passwordBegin_ = colon + 1;
            passwordEnd_ = end;
            url_.password_ = decoded(passwordBegin_, passwordEnd_);
        }
    }

    // Returns the position behind the host.
    std::size_t readHost(std::size_t begin, std::size_t end) {
        if (begin < end && text_[begin] == '[') {
            std::size_t const bracket = std::min(text_.find(']', begin), end);
            if (bracket == end) {
                fail("the ']' behind the host is missing", end);
            }
            url_.host_ = text_.substr(begin + 1, bracket - begin - 1);
            return bracket + 1;
        }
        std::size_t const colon = std::min(text_.find(':', begin), end);
        url_.host_ = text_.substr(begin, colon - begin);
        return colon;
    }

    void readPort(std::size_t colon, std::size_t end) {
        if (colon == end) {
            return;
        }
        if (text_[colon] != ':') {
            fail("a ':' and a port are missing behind the host", colon);
        }
        if (colon + 1 == end) {
            fail("the port is missing", end);
        }
        for (std::size_t at = colon + 1; at < end; ++at) {
            if (!isDigit(text_[at])) {
                fail("the port is no number (an IPv6 address stands in brackets)", at);
            }
            url_.port_ = url_.port_ * 10 + (text_[at] - '0');
            if (url_.port_ > LAST_PORT) {
                fail("the port is greater than 65535", colon + 1);
            }
        }
    }

    void readParameters(std::size_t begin) {
        while (begin < text_.size()) {
            std::size_t const end = std::min(text_.find('&', begin), text_.size());
            if (begin < end) {
                readParameter(begin, end);
            }
            begin = end + 1;
        }
    }

    void readParameter(std::size_t begin, std::size_t end) {
        std::size_t const equals = std::min(text_.find('=', begin), end);
        if (equals == begin) {
            fail("the name of a parameter is missing", begin);
        }
        std::string const value = equals < end ? decoded(equals + 1, end) : std::string();
        if (!url_.parameters_.emplace(decoded(begin, equals), value).second) {
            fail("a parameter is given for the second time", begin);
        }
    }

    std::string decoded(std::size_t begin, std::size_t end) const {
        std::string bytes;
        for (std::size_t at = begin; at < end; ++at) {
            if (text_[at] != '%') {
                bytes += text_[at];
                continue;
            }
            int const high = at + 1 < end ? hexDigit(text_[at + 1]) : -1;
            int const low = at + 2 < end ? hexDigit(text_[at + 2]) : -1;
            if (high < 0 || low < 0) {
                fail("two hexadecimal digits are missing behind the '%'", at);
            }
            bytes += static_cast<char>(high * 16 + low);
            at += 2;
        }
        return bytes;
    }

    static bool isOneOf(char c, std::string_view set) {
        return set.find(c) != std::string_view::npos;
    }

    std::string_view text_;
    Url& url_;
    std::size_t passwordBegin_ = 0;
    std::size_t passwordEnd_ = 0;
};

Url::Url(std::string const& text) {
    UrlReaderImpl reader(text, *this);
    reader.read();
    shown_ = reader.masked();
}

std::string const& Url::getProtocol() const {
    return protocol_;
}

std::string const& Url::getHost() const {
    return host_;
}

int Url::getPort() const {
    return port_;
}

std::string const& Url::getPath() const {
    return path_;
}

std::string const& Url::getUser() const {
    return user_;
}

std::string const& Url::getPassword() const {
    return password_;
}

std::string Url::getParameter(std::string const& name, std::string const& defaultValue) const {
    auto const found = parameters_.find(name);
    return found == parameters_.end() ? defaultValue : found->second;
}

std::vector<std::string> Url::getParameterNames() const {
    std::vector<std::string> names;
    for (auto const& [name, value] : parameters_) {
        names.push_back(name);
    }
    return names;
}

std::string Url::toString() const {
    return shown_;
}
