#pragma once

#include <QByteArray>
#include <QString>

// What QJsonDocument lets pass without a word: a key given twice in one object
// (it keeps the last) and a control character written raw inside a string
// (JSON wants it escaped; a raw NUL would cut the text short for C code).
// Meant for text the parser accepted; any other text is looked through safely
// too, in one pass and memory that grows with the text's nesting and keys.
namespace jsontextcheck {

struct Problem
{
    enum Kind { None, DuplicateKey, RawControlCharacter };
    Kind kind = None;
    // Where, as keys and indexes from the root: "fields[2].address".
    QString path;
};

Problem findProblem(const QByteArray &json);

} // namespace jsontextcheck
