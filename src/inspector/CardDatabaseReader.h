// The card read: the phone's database read from the card into the track table and the
// playlists' track keys, with no report (only the inspector window shows one).
#pragma once

#include "DatabaseFile.h"
#include "DatabaseReader.h"

#include <string>

class TCardDatabaseReader {
public:
    // Reads the database at `databasePath` (the card's path in its Windows form): clears
    // `tables` first, then fills them. Raises EInOutError when the file cannot be read,
    // the tables left cleared.
    TScanResult Read(const std::string& databasePath, TCardTables& tables,
                     const TReaderContext& context);

private:
    TDatabaseReader reader_;
};
