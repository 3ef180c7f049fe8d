// Lets scripts ask whether the node loader is building the file of a nested project node.
#pragma once

class CheckCSLoaderState {
public:
    // Makes sure the loader exists, then answers its state.
    static bool isCreatingProjectNode();
};
