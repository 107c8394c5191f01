// SIGTERM and SIGINT end the agent in order: the main thread takes them
// (every worker thread keeps them blocked), drives the relays off and exits.
#pragma once

// Blocks both signals in the calling thread; call before the workers start,
// so they inherit the mask. 1 on success, 0 on failure.
int block_stop_signals();

// Waits for SIGTERM or SIGINT, drives every relay line to its off level
// (bounded wait for the relay thread) and ends the process with status 0.
[[noreturn]] void stop_on_signal();
