// A plugin that registers nothing: enough for the program to start without the shipped
// plugins.
#include "quorvel_plugin.h"

QUORVEL_PLUGIN_ENTRY(void*, quorvel::PluginInfo*) {
    return 1;
}
