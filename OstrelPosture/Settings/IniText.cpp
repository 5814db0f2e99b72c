#include "Settings/IniText.hpp"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace ostrel {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool isAsciiLetterOrDigit(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A key or section name: letters, digits, "_", "-" and "." as they are, "/" as "\", other characters up to U+00FF
// as "%XX" and the rest as "%UXXXX".
void appendKey(const QString& key, std::string& out) {
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if (isAsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hexDigits[c / 16];
            out += hexDigits[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) out += hexDigits[(c >> shift) & 0xF];
        }
    }
}

// Bytes in a text of their own ("@ByteArray(", "@Variant(", "@DateTime(") go out one character per byte; every
// other text goes out in UTF-8.
bool holdsBytes(const QString& text) {
    return text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant(")) ||
           text.startsWith(QLatin1String("@DateTime("));
}

// The escape a character has a name for ("\n", "\"", ...), or nothing.
const char* namedEscape(char16_t c) {
    static constexpr std::pair<char16_t, const char*> named[] = {
        {'\a', "\\a"}, {'\b', "\\b"}, {'\f', "\\f"}, {'\n', "\\n"},  {'\r', "\\r"},
        {'\t', "\\t"}, {'\v', "\\v"}, {'"', "\\\""}, {'\\', "\\\\"},
    };
    for (const auto& [character, escape] : named)
        if (character == c) return escape;
    return nullptr;
}

// One value's text, escaped: control characters as "\n" and the like or "\x" and hexadecimal digits (a hexadecimal
// digit right after those is escaped too, so it is not read as part of them), quotes and backslashes behind a
// backslash, and the whole in quotes when it holds ";", "," or "=" or begins or ends with a space.
void appendEscaped(const QString& text, std::string& out) {
    const bool bytes = holdsBytes(text);
    const std::size_t start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    QString plain;  // characters written as UTF-8, gathered so that surrogate pairs are encoded whole
    const auto flushPlain = [&] {
        if (plain.isEmpty()) return;
        out += plain.toUtf8().toStdString();
        plain.clear();
    };
    const auto hexEscape = [&](char16_t c) {
        flushPlain();
        out += fmt::format("\\x{:x}", static_cast<unsigned>(c));
    };
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        if (escapeNextIfHexDigit && isHexDigit(c)) {
            hexEscape(c);
            continue;
        }
        escapeNextIfHexDigit = false;
        const char* named = namedEscape(c);
        if (c == 0) {
            flushPlain();
            out += "\\0";
            escapeNextIfHexDigit = true;
        } else if (named) {
            flushPlain();
            out += named;
        } else if (c <= 0x1F || (c >= 0x7F && bytes)) {
            hexEscape(c);
            escapeNextIfHexDigit = true;
        } else if (bytes) {
            out += static_cast<char>(c);
        } else {
            plain += qc;
        }
    }
    flushPlain();
    if (needsQuotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, 1, '"');
        out += '"';
    }
}

QString latin1(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

// A value as the text Qt's reader turns back into it: "@" marks a typed value, so a text that begins with one is
// doubled, and one that holds a NUL is wrapped as "@String(...)".
QString valueText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return QStringLiteral("@Invalid()");
        case QMetaType::QByteArray:
            return QStringLiteral("@ByteArray(") + latin1(value.toByteArray()) + QLatin1Char(')');
        case QMetaType::QKeySequence:
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
        case QMetaType::Float:
        case QMetaType::Double: {
            QString text = value.toString();
            if (text.contains(QChar::Null)) return QStringLiteral("@String(") + text + QLatin1Char(')');
            if (text.startsWith(QLatin1Char('@'))) text.prepend(QLatin1Char('@'));
            return text;
        }
        case QMetaType::QRect: {
            const QRect r = value.toRect();
            return QString::fromStdString(fmt::format("@Rect({} {} {} {})", r.x(), r.y(), r.width(), r.height()));
        }
        case QMetaType::QSize: {
            const QSize s = value.toSize();
            return QString::fromStdString(fmt::format("@Size({} {})", s.width(), s.height()));
        }
        case QMetaType::QPoint: {
            const QPoint p = value.toPoint();
            return QString::fromStdString(fmt::format("@Point({} {})", p.x(), p.y()));
        }
        default: {
            // Any other type goes as Qt's stream of the value, in the stream version Qt's reader expects of it.
            const bool dateTime = value.typeId() == QMetaType::QDateTime;
            QByteArray stream;
            {
                QDataStream out(&stream, QIODevice::WriteOnly);
                out.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
                out << value;
            }
            return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + latin1(stream) + QLatin1Char(')');
        }
    }
}

void appendValue(const QVariant& value, std::string& out) {
    // A list of any length but one is a list; one item reads back as that item alone.
    const bool list = value.typeId() == QMetaType::QStringList ||
                      (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        appendEscaped(valueText(value), out);
        return;
    }
    const QVariantList items = value.toList();
    // An empty list has no text of its own; it reads back as no value, as Qt has it.
    if (items.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        appendEscaped(valueText(items.at(i)), out);
    }
}

}  // namespace

std::string iniText(const QVariantMap& settings) {
    // Section name to its keys; the keys of [General] have no section.
    std::map<QString, std::vector<std::pair<QString, const QVariant*>>> sections;
    // With no settings at all the file still says it is a settings file.
    if (settings.isEmpty()) sections[QString()];
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        const QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        sections[section].emplace_back(key, &it.value());
    }
    std::string text;
    bool first = true;
    for (const auto& [section, keys] : sections) {
        if (!first) text += '\n';
        first = false;
        std::string name;
        appendKey(section, name);
        if (name.empty())
            text += "[General]";
        else if (QString::fromStdString(name).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            text += "[%General]";
        else
            text += '[' + name + ']';
        text += '\n';
        for (const auto& [key, value] : keys) {
            appendKey(key, text);
            text += '=';
            appendValue(*value, text);
            text += '\n';
        }
    }
    return text;
}

}  // namespace ostrel
