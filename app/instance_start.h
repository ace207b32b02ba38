// How a start finds its role: it hands its commands to the running instance, becomes the
// running instance, or gives up on an instance that holds the lock but never answers.
// Plain POSIX, shared by the forwarding front (`quorvel`, which loads no GUI library) and
// the full program it starts in its place when no instance takes the commands.
#pragma once

#include <chrono>

#include "app/command_list.h"
#include "kit/instance_lock.h"

// The channel's name; the socket and the lock file are named after it.
inline constexpr char kInstanceChannelName[] = "quorvel_superhost";

// How long a start that finds the instance lock taken keeps looking for the instance's
// channel: the owner may still be starting up, or ending and about to let go of the lock.
inline constexpr auto kReachInstanceTimeout = std::chrono::seconds(30);
inline constexpr auto kReachInstanceRetry = std::chrono::milliseconds(20);

// Delivers the commands to a running instance. False when none took the first of them:
// there is none, or it is ending and refused the message (a later start then runs instead,
// and these commands go to it whole).
bool ForwardToRunningInstance(CommandList& commands);

enum class StartRole { Forwarded, RunningInstance, InstanceUnreachable };

// Any number of starts at the same moment end with one running instance that received every
// command: the start that takes the lock runs, each other one forwards to it as soon as it
// listens, or takes the lock itself when the owner has ended meanwhile.
StartRole ForwardOrClaimInstance(CommandList& commands, kit::InstanceLock& lock);

// The front tells the full program what it has already done through this environment
// variable; the full program reads it and removes it at once, so that programs it starts
// never see it.
inline constexpr char kFrontStartVariable[] = "QUORVEL_FRONT_START";
// The front has waited for the "--sleep" tokens and found no instance that takes the
// commands: the full program claims the instance (the lock again, since the front's lock
// ends with the exec).
inline constexpr char kFrontFoundNoInstance[] = "claim";
// The front waited in vain for an instance that holds the lock: the full program only
// tells the user.
inline constexpr char kFrontFoundUnreachable[] = "unreachable";

// When the front claims the instance, it already listens on the channel, so that a later
// start finds the instance without waiting for the full program's libraries and toolkit:
// the lock and the listening socket pass over the exec as descriptors named by this
// variable ("<lock> <socket>"), and their commands wait in the socket until the main window
// is ready.
inline constexpr char kFrontChannelVariable[] = "QUORVEL_FRONT_CHANNEL";

// The front's side: with the lock held, listens on the channel and hands both over to the
// program the front becomes by exec. Without the lock, or when no socket can be made, the
// lock is released and the full program claims the instance itself.
void HandChannelOver(kit::InstanceLock& lock);
// Undoes HandChannelOver when the exec failed: the socket goes, so that no start waits on
// it.
void RemoveHandedChannel();
// The full program's side: reads and removes the variable. True when the lock and a
// listening socket were handed over: `lock` holds the lock and `listening` is the socket
// (both close-on-exec again). False leaves no handed socket listening.
bool TakeChannelOver(kit::InstanceLock& lock, int& listening);

// The full program's executable, beside the front's.
inline constexpr char kFullProgramName[] = "quorvel-player";
