/** The user's preferences, with the backend's defaults already applied. */
export interface Settings {
  confirm_before_delete: boolean;
  default_folder_id: string | null;
  /** "light", "dark" or "system"; stored unchecked. */
  theme: string;
  /** "small", "medium" or "large"; stored unchecked. */
  font_size: string;
  default_ports: Record<string, number | null>;
  /** JSON array text of tag ids, unparsed. */
  tag_order: string | null;
  table_refresh_rate: number;
  table_page_size: number;
  /** Shortcut id to binding text such as "Meta+k". */
  shortcuts: Record<string, string>;
  accent_color: string;
  editor_font_size: number;
  editor_font_family: string;
  editor_word_wrap: "on" | "off";
  editor_minimap: boolean;
  editor_tab_size: number;
}

/** Keys update_setting may write; any other text is stored too and ignored on read. */
export type SettingKey = keyof Settings;
