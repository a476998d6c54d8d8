// Permutation tables and fractal noise.
