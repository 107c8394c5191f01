// Writes simple multi-page PDF documents with Qt's PDF writer: the sample
// code documents and wiring diagrams, and test fixtures.
#pragma once

#include <QString>
#include <QStringList>

// One page per entry of pages: a heading on the first page, then the text.
bool write_text_document(const QString& path, const QString& title, const QStringList& pages);

// A one-page wiring diagram of the unit for an engine type.
bool write_wiring_diagram(const QString& path, const QString& engine_type);

// Folders are created as needed.
// Writes <folder>/<engine type>/<code>.pdf for the sample codes and
// Wire.pdf for every engine type. Returns the number of files written,
// or -1 when a folder or file could not be written.
int write_sample_documents(const QString& folder);
