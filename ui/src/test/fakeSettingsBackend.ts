// For the screen's tests: a backend that keeps settings as texts and reads them
// back the way the catalog does for the keys the tests use.
import type { Settings, Tag } from "../api/types";
import { installFakeBridge, type FakeHandler } from "./fakeBridge";
import { catalogStore } from "../stores/catalogStore";
import { settingsStore } from "../stores/settingsStore";

export const DEFAULT_SETTINGS: Settings = {
  confirm_before_delete: true,
  default_folder_id: null,
  theme: "system",
  font_size: "medium",
  default_ports: { postgresql: 5432, mysql: 3306, redis: 6379, sqlite: null },
  tag_order: null,
  table_refresh_rate: 0,
  table_page_size: 50,
  shortcuts: {},
  accent_color: "#2563EB",
  editor_font_size: 13,
  editor_font_family: "Space Mono",
  editor_word_wrap: "off",
  editor_minimap: false,
  editor_tab_size: 4,
};

const JSON_KEYS = new Set(["default_ports", "shortcuts"]);
const NUMBER_KEYS = new Set(["table_refresh_rate", "table_page_size", "editor_font_size", "editor_tab_size"]);
const BOOLEAN_KEYS = new Set(["confirm_before_delete", "editor_minimap"]);

function read(stored: Record<string, string>): Settings {
  const record: Record<string, unknown> = { ...DEFAULT_SETTINGS };
  for (const [key, text] of Object.entries(stored)) {
    if (JSON_KEYS.has(key)) record[key] = JSON.parse(text);
    else if (NUMBER_KEYS.has(key)) record[key] = Number(text);
    else if (BOOLEAN_KEYS.has(key)) record[key] = text === "true";
    else record[key] = text;
  }
  return record as unknown as Settings;
}

export interface FakeSettingsBackend {
  stored: Record<string, string>;
  sent: ReturnType<typeof installFakeBridge>;
  /** The update_setting calls, in order. */
  writes: () => { key: string; value: string }[];
}

export function installSettingsBackend(
  options: { stored?: Record<string, string>; tags?: Tag[]; handlers?: Record<string, FakeHandler> } = {},
): FakeSettingsBackend {
  const stored = { ...options.stored };
  let tags = [...(options.tags ?? [])];
  const sent = installFakeBridge({
    get_settings: () => read(stored),
    update_setting: ({ key, value }) => {
      stored[key as string] = value as string;
      return null;
    },
    get_folders: () => [],
    get_tags: () => tags,
    delete_tag: ({ id }) => {
      tags = tags.filter((t) => t.id !== id);
      return null;
    },
    ...options.handlers,
  });
  settingsStore.setState({ settings: null, loading: false, error: null });
  catalogStore.setState({ folders: [], tags: [...tags], tagOrder: [] });
  return {
    stored,
    sent,
    writes: () =>
      sent
        .filter((c) => c.cmd === "update_setting")
        .map((c) => ({ key: c.args.key as string, value: c.args.value as string })),
  };
}
