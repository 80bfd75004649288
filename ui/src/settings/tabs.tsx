import type { ReactNode } from "react";
import { CodeIcon, KeyboardIcon, SlidersIcon, TagIcon, WrenchIcon } from "../widgets/icons";

export type SettingsTabId = "general" | "editor" | "tags" | "shortcuts" | "advanced";

export const SETTINGS_TABS: { id: SettingsTabId; label: string; icon: ReactNode }[] = [
  { id: "general", label: "General", icon: <SlidersIcon size="1rem" /> },
  { id: "editor", label: "Editor", icon: <CodeIcon size="1rem" /> },
  { id: "tags", label: "Tags", icon: <TagIcon size="1rem" /> },
  { id: "shortcuts", label: "Shortcuts", icon: <KeyboardIcon size="1rem" /> },
  { id: "advanced", label: "Advanced", icon: <WrenchIcon size="1rem" /> },
];
