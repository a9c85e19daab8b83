// A name with dots that climbs nowhere, a folder below, and a climbing path in a comment.
#include "iTunesDB.h"
#include "records/Track.h"
#include "Track..Record.h"
#include "..Record.h"
// #include "../kit/BvButton.h"
const char* Path = "../kit/BvButton.h";
