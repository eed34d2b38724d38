#pragma once

#include "engine/Object.h"
#include "engine/TweenTargets.h"

#include <map>
#include <memory>
#include <string>

namespace engine {

class Texture;

// A sprite (or a flat colour when it has none) filling the object's rect.
class Image : public Object, public ColorTarget, public AlphaTarget {
public:
    enum class FillMethod : int { NONE = 0, HORIZONTAL, VERTICAL, RADIAL_360 };
    // HORIZONTAL: LEFT/RIGHT; VERTICAL: BOTTOM/TOP; RADIAL_360: where the sweep begins, clockwise.
    enum class FillOrigin : int { LEFT = 0, RIGHT, BOTTOM, TOP };

    explicit Image(std::string name = "Image", std::string sprite = {});

    Color color() const override { return _color; }
    void setColor(Color color) override { _color = color; }
    float alpha() const override { return _color.a; }
    void setAlpha(float alpha) override;

    // Art path such as "art/ball_red.svg"; empty draws the colour only.
    const std::string& sprite() const { return _sprite; }
    void setSprite(std::string path) { _sprite = std::move(path); }
    // A decoded picture (a downloaded badge) drawn instead of the sprite while it is set.
    const std::shared_ptr<const Texture>& texture() const { return _texture; }
    void setTexture(std::shared_ptr<const Texture> texture) { _texture = std::move(texture); }
    bool preserveAspect() const { return _preserveAspect; }
    void setPreserveAspect(bool preserve) { _preserveAspect = preserve; }

    FillMethod fillMethod() const { return _fillMethod; }
    void setFillMethod(FillMethod method) { _fillMethod = method; }
    FillOrigin fillOrigin() const { return _fillOrigin; }
    void setFillOrigin(FillOrigin origin) { _fillOrigin = origin; }
    float fillAmount() const { return _fillAmount; }
    // Clamped to 0..1; NaN reads as 0.
    void setFillAmount(float amount);

    // Empty for the default material; otherwise e.g. "Greyscale".
    const std::string& material() const { return _material; }
    void setMaterial(std::string name) { _material = std::move(name); }
    void setMaterialFloat(const std::string& name, float value) { _materialFloats[name] = value; }
    float materialFloat(const std::string& name, float defaultValue = 0) const;
    bool hasMaterialFloat(const std::string& name) const { return _materialFloats.count(name) != 0; }
    const std::map<std::string, float>& materialFloats() const { return _materialFloats; }

    bool raycastTarget() const { return _raycastTarget; }
    void setRaycastTarget(bool target) { _raycastTarget = target; }
    bool isRaycastTarget() const override { return _raycastTarget; }

private:
    Color _color = Color::white();
    std::string _sprite;
    std::shared_ptr<const Texture> _texture;
    bool _preserveAspect = false;
    FillMethod _fillMethod = FillMethod::NONE;
    FillOrigin _fillOrigin = FillOrigin::LEFT;
    float _fillAmount = 1;
    std::string _material;
    std::map<std::string, float> _materialFloats;
    bool _raycastTarget = true;
};

const char* toString(Image::FillMethod method);

}  // namespace engine
