// The kinds of test plug-in library, chosen at build time by TEST_PLUGIN_KIND.
#pragma once

#define kTestPluginGood 1      // answers every plug-in-side interface
#define kTestPluginExtra 2     // the same under another name
#define kTestPluginNoExport 3  // has no RegisterPlugin
#define kTestPluginNull 4      // RegisterPlugin leaves the interface null
#define kTestPluginThrows 5    // RegisterPlugin throws
#define kTestPluginNewer 6     // needs host version 1.0.10.0
