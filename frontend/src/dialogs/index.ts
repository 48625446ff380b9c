export { focusableIn, useEscapeKey, useFocusTrap } from './layers';
export type { FocusTrapOptions } from './layers';
export { dialogOpen, isTextField, keysBelongTo } from './keyTargets';
export { menuItems, moveThroughMenu } from './menuKeys';
export { keepFocusThroughBusy } from './refocus';
export { focusLost, landingIn, pageLanding, LANDING_ATTRIBUTE } from './landing';
export { useHandFocusOnLeave } from './handFocusOnLeave';
