#pragma once
// The clerk's words for an error. The floors below raise facts (an error
// class with its fields and an English message); the Hungarian sentences the
// clerk reads are made here, for the kinds of error that need more than the
// message. Every other error reads as its message.

#include <QString>

class Exception;

QString clerkMessage(const Exception& e);
