#pragma once
// The reference servers started in-process for a play run that names no server address. The
// command line owns this choice, so the client's own code never links the server.

#include "client/app/play_session.h"

// Starts the game server and report server on a free loopback port, with the run's data
// folder and seed; the server stops when the returned object is destroyed.
LocalServerStarter EmbeddedPlayServer();
