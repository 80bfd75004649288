// The engines and environments the interface knows: labels, colours, ports and connection URLs.
export * from "./engines";
export * from "./environments";
export * from "./url";
