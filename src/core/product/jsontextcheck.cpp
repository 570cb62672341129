/*
 * Scans JSON text byte by byte for two things QJsonDocument accepts without complaint: a key
 * repeated within one object and a raw control byte inside a string. findProblem keeps a stack of
 * Level records, one per open object or array, pushed at an opening bracket and popped at a
 * closing one; commas advance an array's index or make an object await its next key. Each string
 * is decoded through readString and escaped, so keys are compared as the parser sees them, and
 * pathOf turns the stack into the reported location.
 */
#include "core/product/jsontextcheck.h"

#include <QSet>
#include <QVector>

namespace jsontextcheck {

namespace {

// One open object or array.
struct Level
{
    bool isObject = false;
    bool expectingKey = false; // objects: the next string is a key
    QString key;               // objects: the key of the current member
    int index = 0;             // arrays: the current element
    QSet<QString> keys;        // objects: every key so far
};

QString pathOf(const QVector<Level> &levels)
{
    QString path;
    // Arrays add [index] with no dot and objects add .key, leaving the dot off at the start: an
    // object at key fields, an array at index 2 and an object at key address give
    // fields[2].address.
    for (const Level &level : levels) {
        if (!level.isObject) {
            path += QLatin1Char('[') + QString::number(level.index) + QLatin1Char(']');
            continue;
        }
        if (!path.isEmpty())
            path += QLatin1Char('.');
        path += level.key;
    }
    return path;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The escape's character: \uXXXX gives one UTF-16 unit, so a surrogate pair
// comes out as the two units of the character.
QChar escaped(const QByteArray &json, int *pos)
{
    const char letter = json.at((*pos)++);
    switch (letter) {
    case 'b':
        return QLatin1Char('\b');
    case 'f':
        return QLatin1Char('\f');
    case 'n':
        return QLatin1Char('\n');
    case 'r':
        return QLatin1Char('\r');
    case 't':
        return QLatin1Char('\t');
    case 'u':
        break;
    default:
        // Any other letter stands for itself, which covers the escaped quote, backslash and slash.
        return QLatin1Char(letter);
    }
    ushort unit = 0;
    for (int digits = 0; digits < 4 && *pos < json.size() && hexDigit(json.at(*pos)) >= 0; ++digits)
        unit = ushort(unit * 16 + hexDigit(json.at((*pos)++)));
    return QChar(unit);
}

// The decoded string whose opening quote is just before *pos; *pos ends after
// its closing quote.
QString readString(const QByteArray &json, int *pos, bool *rawControl)
{
    QString text;
    int runStart = *pos;
    // Unescaped bytes are decoded as one run, so a multibyte UTF-8 character is never split
    // between two conversions.
    const auto endRun = [&] { text += QString::fromUtf8(json.constData() + runStart, *pos - runStart); };
    while (*pos < json.size()) {
        const char c = json.at(*pos);
        if (c == '"') {
            endRun();
            ++*pos;
            return text;
        }
        if (uchar(c) < 0x20)
            *rawControl = true;
        // A backslash that is the last byte is taken as a plain byte, so escaped never reads past
        // the end.
        if (c != '\\' || *pos + 1 >= json.size()) {
            ++*pos;
            continue;
        }
        endRun();
        ++*pos;
        text += escaped(json, pos);
        runStart = *pos;
    }
    // An unterminated string gives what was read, with *pos left at the end of the text.
    endRun();
    return text;
}

} // namespace

Problem findProblem(const QByteArray &json)
{
    QVector<Level> levels;
    int pos = 0;
    while (pos < json.size()) {
        switch (json.at(pos++)) {
        case '"': {
            bool rawControl = false;
            const QString text = readString(json, &pos, &rawControl);
            // A string is a key only where the innermost object awaits one; every other string is
            // a value.
            if (!levels.isEmpty() && levels.last().isObject && levels.last().expectingKey) {
                Level &object = levels.last();
                object.expectingKey = false;
                object.key = text;
                // The repeated key is already in the path, so the message names it; this check
                // comes before the control-character check.
                if (object.keys.contains(text))
                    return {Problem::DuplicateKey, pathOf(levels)};
                object.keys.insert(text);
            }
            if (rawControl)
                return {Problem::RawControlCharacter, pathOf(levels)};
            break;
        }
        case '{':
            // A new object awaits its first key; a new array starts at element 0.
            levels.append(Level{true, true, {}, 0, {}});
            break;
        case '[':
            levels.append(Level{});
            break;
        case '}':
        case ']':
            // A closing bracket without an open level is ignored instead of popping an empty
            // stack.
            if (!levels.isEmpty())
                levels.removeLast();
            break;
        case ',':
            if (!levels.isEmpty()) {
                Level &level = levels.last();
                // In an object a comma makes the next string a key; in an array it moves to the
                // next index.
                level.expectingKey = level.isObject;
                level.index += level.isObject ? 0 : 1;
            }
            break;
        default:
            break;
        }
    }
    return {};
}

} // namespace jsontextcheck
