import { invoke } from "./invoke";

export const appName = () => invoke<string>("plugin:app|name");
export const appVersion = () => invoke<string>("plugin:app|version");
export const appIdentifier = () => invoke<string>("plugin:app|identifier");
