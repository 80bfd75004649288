// The only way from the interface to the backend.
export { invoke, type CommandArgs } from "./invoke";
export { errorText } from "./errorText";
export { setTransport, NO_SHELL_ERROR, type Transport } from "./transport";
export { listen, type EventHandler } from "./events";
export * from "./app";
export * from "./dialog";
export * from "./fs";
export * from "./window";
export * from "./opener";
export { releasePageMemory } from "./memory";
export { whenBridgeQuiet } from "./bridgeQuiet";
export { saveGeneratedFile } from "./saveGeneratedFile";
