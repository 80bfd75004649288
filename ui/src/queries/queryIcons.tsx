import { Icon, type IconProps } from "../widgets/Icon";

// Icons of the query tools that the shared set does not have.
export const PlayIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M7 4.5v15l12-7.5Z" />
  </Icon>
);
export const StopIcon = (p: IconProps) => (
  <Icon {...p}>
    <rect x="6" y="6" width="12" height="12" rx="1.5" />
  </Icon>
);
export const UploadTextIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M4 6h10M4 11h7M4 16h5" />
    <path d="M17 20v-9M13.5 14.5 17 11l3.5 3.5" />
  </Icon>
);
export const WandIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="m4 20 11-11M14 4l1.2 2.8L18 8l-2.8 1.2L14 12l-1.2-2.8L10 8l2.8-1.2Z" />
  </Icon>
);
export const SaveIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M5 4h11l3 3v12a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1Z" />
    <path d="M8 4v5h7V4M8 20v-6h8v6" />
  </Icon>
);
