#include "CardDatabaseReader.h"

TScanResult TCardDatabaseReader::Read(const std::string& databasePath, TBvMultiStringHolder& temp,
                                      TPlaylistLists& uids, const TReaderContext& context) {
    // Cleared first, so a file that cannot be opened leaves none of the previous card's
    // tracks behind.
    reader_.Scan({}, temp, uids, context, false);
    return ScanDatabaseFile(databasePath, reader_, temp, uids, context, false);
}
