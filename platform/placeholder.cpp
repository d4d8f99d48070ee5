// Placeholder until this library has sources; remove when the first real file lands.
