import { invoke } from "../shell/invoke";

export const recreateDemoDb = () => invoke<string>("recreate_demo_db");

export const regenerateDemoDb = () => invoke<string>("regenerate_demo_db");
