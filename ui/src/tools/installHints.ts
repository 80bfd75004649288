import type { JobForm, ToolEngine } from "./toolEngine";

type Platform = "mac" | "linux" | "windows";

/** The platform of the web view's platform text; Linux when it says nothing known. */
export function platformOf(platformText: string): Platform {
  const text = platformText.toLowerCase();
  if (text.includes("mac") || text.includes("darwin")) return "mac";
  if (text.includes("linux")) return "linux";
  if (text.includes("win")) return "windows";
  return "linux";
}

// The MySQL/MariaDB jobs run mariadb-dump and mariadb: the hints install packages that have them.
const HINTS: Record<Exclude<ToolEngine, "sqlite">, Record<Platform, (tool: string) => string>> = {
  postgresql: {
    mac: () => "brew install libpq",
    linux: () =>
      [
        "sudo apt install postgresql-client  # Debian/Ubuntu",
        "sudo dnf install postgresql  # Fedora",
        "sudo pacman -S postgresql  # Arch",
      ].join("\n"),
    windows: (tool) =>
      `Download the PostgreSQL installer from https://www.postgresql.org/download/windows/ and ensure ${tool} is in your PATH.`,
  },
  mysql: {
    mac: () => "brew install mariadb",
    linux: () =>
      [
        "sudo apt install mariadb-client  # Debian/Ubuntu",
        "sudo dnf install mariadb  # Fedora",
        "sudo pacman -S mariadb-clients  # Arch",
      ].join("\n"),
    windows: (tool) => `Download MariaDB from https://mariadb.org/download/ and ensure ${tool} is in your PATH.`,
  },
};

/** How to install the client tools a Backup or Restore form misses, on the user's platform. */
export function installHint(
  engine: Exclude<ToolEngine, "sqlite">,
  form: Exclude<JobForm, "sync">,
  platformText: string,
): string {
  const tools = engine === "postgresql" ? ["pg_dump", "pg_restore"] : ["mariadb-dump", "mariadb"];
  return HINTS[engine][platformOf(platformText)](form === "backup" ? tools[0]! : tools[1]!);
}
