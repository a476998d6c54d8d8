// The shared random sequence and its helpers.
