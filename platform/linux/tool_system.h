// What the command-line tool needs from Linux beyond the port: the user's language.
#pragma once

#include "cli/messages.h"

// The language of the tool's texts, from the locale variables.
Language StartLanguage();
