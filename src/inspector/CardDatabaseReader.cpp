#include "CardDatabaseReader.h"

TScanResult TCardDatabaseReader::Read(const std::string& databasePath, TCardTables& tables,
                                      const TReaderContext& context) {
    // Cleared first, so a file that cannot be opened leaves none of the previous card's
    // tracks behind.
    tables.Clear();
    return ScanDatabaseFile(databasePath, reader_, tables, context, false);
}
