import type { ReactNode } from "react";
import { CodeIcon, KeyboardIcon, SlidersIcon, TagIcon, WrenchIcon } from "./icons";

export type SettingsTabId = "general" | "editor" | "tags" | "shortcuts" | "advanced";

export const SETTINGS_TABS: { id: SettingsTabId; label: string; icon: ReactNode }[] = [
  { id: "general", label: "General", icon: <SlidersIcon /> },
  { id: "editor", label: "Editor", icon: <CodeIcon /> },
  { id: "tags", label: "Tags", icon: <TagIcon /> },
  { id: "shortcuts", label: "Shortcuts", icon: <KeyboardIcon /> },
  { id: "advanced", label: "Advanced", icon: <WrenchIcon /> },
];
