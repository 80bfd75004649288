import { Icon, type IconProps } from "../../widgets/Icon";

export const KeyIcon = (p: IconProps) => (
  <Icon size="0.8rem" {...p}>
    <circle cx="7.5" cy="15.5" r="4.5" />
    <path d="m10.7 12.3 9.3-9.3M16 7l3 3M14 9l2 2" />
  </Icon>
);

export const ChevronLeftIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="m15 18-6-6 6-6" />
  </Icon>
);

/** A chevron against a bar: to the first page (flipped: the last). */
export const ChevronFirstIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="m17 18-6-6 6-6M7 6v12" />
  </Icon>
);
