#pragma once

// The names of the controller's connection states, as ConfigurationAPI::state() and
// stateChanged() give them. Inline variables have one address in the whole program, so
// the controller may compare them by identity while everyone else compares the text.
namespace ConnectionState {
inline constexpr char idle[] = "Idle";
inline constexpr char discovering[] = "Discovering";
inline constexpr char connecting[] = "Connecting";
inline constexpr char connected[] = "Connected";
} // namespace ConnectionState
